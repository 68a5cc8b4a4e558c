#version 130
// Ripples from the centre; iParam.x sets their strength. Written for a
// renderer that may run on the processor, where the texture read waits on
// every step that makes its position: the distance from the centre is one
// square root, the wave's phase goes into half a turn either way with one
// rounding, the wave is a parabola a half wave (within 0.06 of a sine)
// rather than sin(), and the division that turns the distance into a
// direction runs beside the wave rather than before it. The frame's size
// comes from the texture itself (the frame is the whole texture), which
// such a renderer reads once, where a uniform is fetched for every pixel.
uniform sampler2D image;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / vec2(textureSize(image, 0));
  vec2 d = uv - vec2(0.5);
  float r = sqrt(dot(d, d));
  // sin(r * 60 - t * 6) is sin(2 pi q) for q the phase in turns, brought
  // into [-0.5, 0.5].
  float x = r * 9.5492966 - iTime * 0.95492966;
  float q = x - floor(x + 0.5);
  float s = (0.004 + iParam.x * 0.0001) / max(r, 0.001);
  float wave = 8.0 * q - 16.0 * q * abs(q);
  gl_FragColor = texture2D(image, uv + d * (wave * s));
}
