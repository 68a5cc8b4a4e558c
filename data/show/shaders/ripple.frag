// Ripples from the centre; iParam.x sets their strength. Written for a
// renderer that may run on the processor, where the texture read waits on
// every step that makes its position: the distance from the centre is one
// square root, the wave's phase goes into half a turn either way with one
// rounding (floor(x + 0.5), which GLSL 1.20 has where round() is 1.30's),
// the wave is a parabola a half wave (within 0.06 of a sine) rather than
// sin(), and the division that turns the distance into a direction runs
// beside the wave rather than before it.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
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
