// Ripples from the centre; iParam.x sets their strength. Written for a
// renderer that may run on the processor: one reciprocal square root gives
// both the distance from the centre and the direction, and the wave is a
// parabola a half wave (within 0.06 of a sine) rather than sin().
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 d = uv - vec2(0.5);
  float rr = max(dot(d, d), 0.000001);
  float inv = inversesqrt(rr);
  // sin(r * 60 - t * 6) is sin(2 pi q) for q the wave's phase in turns,
  // brought into [-0.5, 0.5).
  float q = fract(rr * inv * 9.5492966 - iTime * 0.95492966 + 0.5) - 0.5;
  float wave = q * (8.0 - 16.0 * abs(q));
  uv += d * (inv * wave * (0.004 + iParam.x * 0.0001));
  gl_FragColor = texture2D(image, uv);
}
