// Scan lines that drift down and a slight colour fringe. The lines' wave is
// a parabola a half wave (within 0.06 of a sine) rather than sin(), for a
// renderer that may run on the processor.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  // sin((uv.y + t * 0.05) * height * 1.5) as sin(2 pi q), q in turns in
  // [-0.5, 0.5).
  float q = fract((gl_FragCoord.y + iTime * 0.05 * iResolution.y) * 0.23873241 + 0.5) - 0.5;
  float line = 0.75 + 0.25 * q * (8.0 - 16.0 * abs(q));
  float s = 1.5 / iResolution.x;
  vec3 c = vec3(texture2D(image, uv + vec2(s, 0.0)).r, texture2D(image, uv).g, texture2D(image, uv - vec2(s, 0.0)).b);
  gl_FragColor = vec4(c * mix(1.0, line, iParam.x / 255.0), 1.0);
}
