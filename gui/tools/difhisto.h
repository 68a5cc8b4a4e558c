#pragma once
// The frame-difference plot: the numbered frames "difhisto\brennik_exp_%04d.png"
// of the working folder, compared each with the one before, plotted as the
// average difference of each colour channel into "difoutput.tga" (a column a
// frame: three bars over a strip of the averages).
constexpr int DIFHISTO_FRAMES = 3583;
constexpr int DIFHISTO_HEIGHT = 512;

void difhisto_run();
