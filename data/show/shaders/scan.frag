// Scan lines that drift down and a slight colour fringe.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  float line = 0.75 + 0.25 * sin((uv.y + iTime * 0.05) * iResolution.y * 1.5);
  float s = 1.5 / iResolution.x;
  vec3 c = vec3(texture2D(image, uv + vec2(s, 0.0)).r, texture2D(image, uv).g, texture2D(image, uv - vec2(s, 0.0)).b);
  gl_FragColor = vec4(c * mix(1.0, line, iParam.x / 255.0), 1.0);
}
