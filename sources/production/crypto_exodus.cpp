// The crypto source's self-playing shooter: a scripted ship, seven enemies
// on zig-zag paths dropping bombs, explosions, a starfield, a scrolling
// floor and terrain, and a tinted stage-end picture after the seventh hit.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/alloc.h"
#include "core/base/asset.h"
#include "core/base/crt.h"
#include "core/startup/clock.h"
#include "gfx/raster/blit.h"
#include "gfx/raster/line.h"
#include "gfx/raster/pixel.h"
#include "sources/production/crypto.h"

namespace {

// Picture indexes of crypto.exodus_pics.
enum : int32_t {
  // Each value is the position at which exodus_pictures loads that picture, so a load added or
  // moved there must shift the numbers here. 3 + 1 + 2 + 2 + 1 + 16 + 7 = 32 gives the stage-end
  // index.
  EX_PLAYER = 0,  // three frames
  EX_SHOT = 3,
  EX_ENEMY = 4,  // two frames
  EX_BOMB = 6,   // two frames
  EX_TERRAIN = 8,
  EX_EXPLOSION = 9,  // sixteen frames
  EX_BLAST = 25,     // seven frames
  EX_STAGE_END = 32,
};

// Each row is direction, duration and fire flag. The flag acts when its row is entered, that is
// when the row before runs out. Direction -2 ends the list.
constexpr exodus_move k_script[] = {
    {1, 1400, 0},  {0, 800, 0},  {-1, 1050, 1}, {0, 1150, 0}, {-1, 1060, 1}, {0, 150, 0},  {1, 600, 1},
    {0, 200, 0},   {1, 1500, 1}, {-1, 600, 1},  {-1, 1500, 1}, {1, 700, 1},  {-2, 0, 0},
};
// Bit p - 1 lets an enemy drop a bomb on entering phase p. 122 is 64 + 32 + 16 + 8 + 2, so the
// first enemy drops in phases 2, 4, 5, 6 and 7.
constexpr uint8_t k_bomb_masks[7] = {122, 151, 138, 100, 47, 118, 112};
constexpr unsigned k_exodus_seed = 61811u;
constexpr unsigned k_star_seed = 19088743u;
constexpr double k_half_pi = 1.5707963265;
constexpr double k_pi = 3.141592653;
constexpr double k_two_pi = 6.283185306;

void exodus_pictures() {
  char name[48];
  int32_t i = 0;
  // The shared counter gives each call the next slot, so the order of the calls below decides
  // which index a picture gets.
  auto load = [&](const char* n) {
    picture* p = &crypto.exodus_pics[i++];
    if (p->pixels) free_loaded(p);  // a second start loads them again
    load_picture(n, p, -1, -1);
  };
  load("crypto\\exodus.png");
  load("crypto\\exodus_.png");
  load("crypto\\exodus__.png");
  load("crypto\\exodus_shot2.png");
  load("crypto\\exodus2.png");
  load("crypto\\exodus2_.png");
  load("crypto\\exodus2_shot.png");
  load("crypto\\exodus2_shot2.png");
  load("crypto\\exodus_terrain.png");
  // File numbers start at 1 but slots follow on from the terrain, so explozia1 lands at 9 and
  // explozia16 at 24.
  for (int32_t k = 1; k <= 16; ++k) {
    std::snprintf(name, sizeof name, "crypto\\explozia%d.png", k);
    load(name);
  }
  for (int32_t k = 1; k <= 7; ++k) {
    std::snprintf(name, sizeof name, "crypto\\exodus_shot_blast%d.png", k);
    load(name);
  }
  load("crypto\\exodus_stage_end.png");
}

void sprite(uint32_t* frame, int32_t index, int32_t x, int32_t y) {
  gfx_blit_key(frame, x, y, -1, -1, &crypto.exodus_pics[index], 0, 0, 0);
}

// A terrain piece: only the rows the picture has (a source row above the
// picture moves the piece's top down instead).
void terrain_piece(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sy) {
  // With sy -30, y 10 and h 80 the piece becomes y 40, h 50, sy 0. A piece wholly above the
  // picture ends with h at or below 0 and is not drawn.
  if (sy < 0) {
    y -= sy;
    h += sy;
    sy = 0;
  }
  if (h > 0) gfx_blit(frame, x, y, w, h, &crypto.exodus_pics[EX_TERRAIN], 0, sy);
}

}  // namespace

void exodus_init() {
  exodus_pictures();
  // The fixed seed gives the same paths at each start. The order and number of draws below matter,
  // since one more draw changes every enemy after it.
  crt_srand(k_exodus_seed);
  exodus_game& g = crypto.crypto_template.exodus;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  const int32_t w = gfx_width();
  int32_t count = 0;
  // The end row is copied before the break but not counted, because exodus_update reads
  // moves[move_count] when the last real move runs out.
  for (const exodus_move& m : k_script) {
    g.moves[count] = m;
    if (m.dir == -2) break;
    ++count;
  }
  g.move_count = count;
  g.ship_x = float(w / 2);
  g.move_index = 0;
  for (int32_t e = 0; e < 7; ++e) {
    exodus_enemy& n = g.enemies[e];
    // Frames up to 1,024 wide have no range of columns: 480 there, the
    // draw still taken so that the later draws keep their order.
    const int32_t r = crt_rand();
    n.x = float(w > 1024 ? r % (w - 1024) + 480 : 480);
    n.y = -32.0f;
    n.dir[0] = 0;
    // Redrawing until the direction differs from the one before makes each of phases 1 to 8 a
    // turn. Phases 0 and 9 go straight down.
    for (int32_t b = 0; b < 8; ++b) {
      n.bombs[b].active = 0;
      do {
        n.dir[b + 1] = crt_rand() % 3 - 1;
      } while (n.dir[b + 1] == n.dir[b]);
    }
    n.dir[9] = 0;
    n.phase = 0;
    n.start_time = 1000 * e;
    n.gone = 0;
    n.active = 0;
    n.bomb_mask = k_bomb_masks[e];
  }
  // Shifted after all draws, so the random sequence stays as it was. From 480 these two would
  // start at 380 and 630.
  g.enemies[3].x -= 100.0f;
  g.enemies[5].x += 150.0f;
}

// Launches and phases run on time since exodus_start, while kills, debris, bombs and shots store
// the plain clock, which exodus_render compares with its own reading. The shot is tested before
// anything moves in this call.
void exodus_update(crypto_state* st, int32_t dt) {
  exodus_game& g = st->exodus;
  const int32_t t = rec_clock_load(), t_rel = t - st->exodus_start, h = gfx_height();
  // exodus_render subtracts ship_y from the ship's height on screen, so after the seventh hit the
  // ship climbs.
  if (g.kills == 7) g.ship_y += float(dt * 0.5);

  if (g.shot_active) {
    bool hit = false;
    for (int32_t e = 0; e < 7 && !hit; ++e) {
      exodus_enemy& n = g.enemies[e];
      if (!n.active || n.gone) continue;
      // Seeding by enemy number makes the debris pattern depend on which enemy was hit and not on
      // when.
      crt_srand(unsigned(291 * e));
      // The difference is cut to a whole number first, so 23.9 on both axes is a hit and 24.0 on
      // either is a miss.
      if (std::abs(int32_t(n.x - float(g.shot_x))) >= 24 || std::abs(int32_t(n.y - float(g.shot_y))) >= 24) continue;
      hit = true;
      g.shot_active = 0;
      n.destroyed = 1;
      n.destroy_time = t;
      for (int32_t k = 0; k < 3; ++k) {
        n.debris[k].start = t;
        n.debris[k].dx = crt_rand() % (6 * k + 4) - 2 - 3 * k;
        n.debris[k].dy = crt_rand() % (6 * k + 4) - 2 - 3 * k;
      }
      // These later bursts start 25 to 325 after the hit and spread wider as they go: offsets run
      // from -11 to 10 for the first and from -47 to 46 for the last.
      for (int32_t k = 0; k < 13; ++k) {
        exodus_debris& d = n.debris[3 + k];
        d.start = t + 25 * (k + 1);
        d.dx = crt_rand() % (6 * k + 22) - 11 - 3 * k;
        d.dy = crt_rand() % (6 * k + 22) - 11 - 3 * k;
      }
      ++g.kills;
      g.last_kill_time = t;
    }
    if (!hit) {
      g.shot_y = int32_t(g.shot_y - dt / 2.5);
      if (g.shot_y < -10) g.shot_active = 0;
    }
  }

  if (g.move_index < g.move_count) {
    exodus_move& m = g.moves[g.move_index];
    if (m.dir) g.ship_x += float(m.dir * dt / 3.0);
    m.time_left -= dt;
    if (m.time_left < 1) {
      ++g.move_index;
      // This reads the row just entered. There is one shot slot, so firing replaces a shot still
      // in flight.
      if (g.moves[g.move_index].fire) {
        g.shot_active = 1;
        g.shot_x = int32_t(g.ship_x);
        g.shot_y = h - 64;
        g.fire_time = t;
      }
    }
  }

  // Sideways and downward speed are the same, so an enemy flies straight down or at 45 degrees. A
  // full phase of 400 covers about 80 pixels.
  const double v = dt / 5.0;
  for (exodus_enemy& n : g.enemies) {
    if (!n.active) {
      if (t_rel >= n.start_time) n.active = 1, n.phase_start = t_rel;
      continue;
    }
    if (n.gone) continue;
    if (t_rel - n.phase_start <= 400) {
      n.x = float(n.x + n.dir[n.phase] * v);
      n.y = float(n.y + v);
      for (exodus_bomb& b : n.bombs) {
        if (!b.active) continue;
        b.y = float(b.y + dt / 2.5);
        if (b.y - 32 > float(h)) b.active = 0;
      }
      if (n.y > float(h)) n.gone = 1;
    } else {
      // Phase 9 repeats until the enemy leaves the bottom, which keeps the index inside dir. The
      // update that changes the phase moves neither the enemy nor its bombs.
      n.phase = std::min(n.phase + 1, 9);
      n.phase_start = t_rel;
      const int32_t p = n.phase;
      if (p >= 1 && p <= 8) {
        exodus_bomb& b = n.bombs[p - 1];
        if (!b.active && (n.bomb_mask >> (p - 1)) & 1) b = {1, n.x, n.y, t};
      }
    }
  }
}

void exodus_render(uint32_t* frame, const crypto_state* st) {
  const exodus_game& g = st->exodus;
  const int32_t t = rec_clock_load(), w = gfx_width(), h = gfx_height();
  const double floor_phase = 0.2 - double((t / 10 % 100)) / 100.0 * 0.2;
  // One seed serves the stars and the terrain sizes, so both keep their random values from frame
  // to frame and just the clock moves them. A change to the number of star draws also reshapes the
  // terrain.
  crt_srand(k_star_seed);

  for (float a = 0.0f; a < k_half_pi; a = float(a + 0.005)) {
    const double s = std::sin(a + k_half_pi);
    // The factor s falls from 1 towards 0 over the sweep, so later stars move more slowly, which
    // gives depth.
    const int32_t y = int32_t(0.5 * s * (crt_rand() % 5000 + t + 10000)) % h;
    const auto level = [](double c) { return uint32_t(int32_t(c * 127 + 128)); };
    const uint32_t colour = level(std::cos(t / 100.0 + k_two_pi * s)) << 16 |
                            level(std::cos(y + k_two_pi * s)) << 8 | level(std::sin(k_two_pi * s));
    const int32_t x = crt_rand() % w;
    gfx_put_pixel(frame, x, y, colour);
    gfx_blend_pixel(frame, x - 1, y, colour, 128);
    gfx_blend_pixel(frame, x + 1, y, colour, 128);
    gfx_blend_pixel(frame, x, y - 1, colour, 128);
    gfx_blend_pixel(frame, x, y + 1, colour, 128);
  }

  const uint8_t grey[3] = {64, 64, 64};
  // The sine packs the lines near the top and bottom edges. Opacity grows with distance from the
  // middle: at height 1080, row 810 gets 270 * 192 / 540 = 96.
  for (double a = floor_phase; a < floor_phase + k_pi; a += 0.0777) {
    const int32_t y = int32_t(h / 2 + std::sin(a + k_half_pi) * (h / 2));
    gfx_line_aa(frame, 0, y, w - 1, y, grey, uint8_t(std::abs(h / 2 - y) * 192 / (h / 2)), 0);
  }

  for (double a = 0.0; a < k_pi; a += 0.05) {
    // Negative in the sweep's second half (the remainder keeps the sign).
    const int32_t y = int32_t(0.5 * (t / 5 + 10000) * std::sin(a + k_half_pi)) % (h + 64);
    const int32_t lw = crt_rand() % 296 + 32, lh = crt_rand() % 32 + 64;
    terrain_piece(frame, 128, y - 64, lw, lh, 2 * y);
    const int32_t rw = crt_rand() % 296 + 32, rh = crt_rand() % 32 + 96;
    terrain_piece(frame, w - rw - 128, y - 64, rw, rh, 2159 - y);
  }

  for (const exodus_enemy& n : g.enemies) {
    if (!n.active || n.gone) continue;
    if (!n.destroyed || t - n.destroy_time <= 200) sprite(frame, EX_ENEMY + ((int32_t(n.y) >> 4) & 1), int32_t(n.x) - 32, int32_t(n.y) - 80);
    // Only a ship that was hit shows its debris.
    if (n.destroyed && t - n.destroy_time < 5000)
      for (const exodus_debris& d : n.debris) {
        // Pieces that start later have a negative age and wait. Ages 0, 100 and 199 give frames 0,
        // 7 and 15, so the index stays within the explosion pictures.
        const int32_t age = t - d.start;
        if (age >= 0 && age <= 199)
          sprite(frame, EX_EXPLOSION + age * 15 / 199, int32_t(n.x) - 24 + d.dx, int32_t(n.y) - 64 + d.dy);
      }
    for (const exodus_bomb& b : n.bombs)
      if (b.active) sprite(frame, EX_BOMB + (t - b.time < 100 ? 0 : 1), int32_t(b.x) - 6, int32_t(b.y) - 32);
  }

  sprite(frame, EX_PLAYER + (t >> 6) % 3, int32_t(g.ship_x) - 32, h - 102 - int32_t(g.ship_y));
  if (g.shot_active) {
    sprite(frame, EX_SHOT, g.shot_x, g.shot_y - 52);
    // Age 199 would give frame 7, one past the last, hence the limit of 6.
    const int32_t age = t - g.fire_time;
    if (age >= 0 && age < 200) sprite(frame, EX_BLAST + std::min(age * 7 / 199, 6), g.shot_x - 5, g.shot_y - 39);
  }

  const picture& end = crypto.exodus_pics[EX_STAGE_END];
  if (g.kills == 7 && t - g.last_kill_time > 200 && end.pixels && end.height > 0) {
    const int64_t since = int64_t(t) - g.last_kill_time;
    // The fade takes 2000 units: 1000 after the last hit gives 127. The limit is applied in 64
    // bits before the value is narrowed.
    const int32_t alpha = int32_t(std::min<int64_t>(since * 255 / 2000, 255));
    // Drawn one row at a time because each row has its own tint. Each channel stays between 1 and
    // 255, so it cannot spill into its neighbour.
    for (int32_t r = 0; r < end.height; ++r) {
      const int32_t tint = int32_t(uint32_t(std::sin((r + t) / 30.0) * 127 + 128) << 16 |
                                   uint32_t(std::cos((t + 2 * r) / 40.0) * 127 + 128) << 8 |
                                   uint32_t(std::sin((3 * r + t) / 50.0) * 127 + 128));
      gfx_blit_alpha(frame, 640, 508 + r, -1, 1, &end, 0, r, 1, tint, alpha);
    }
  }
}
