// A soft glow: the bright parts spread over their neighbours. Nine taps
// five pixels apart cover about the spread of a five by five box of taps
// three pixels apart, at a third of the texture reads, for a renderer that
// may run on the processor.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 px = 5.0 / iResolution.xy;
  vec4 c = texture2D(image, uv);
  vec4 sum = c;
  sum += texture2D(image, uv + vec2(-px.x, -px.y));
  sum += texture2D(image, uv + vec2(0.0, -px.y));
  sum += texture2D(image, uv + vec2(px.x, -px.y));
  sum += texture2D(image, uv + vec2(-px.x, 0.0));
  sum += texture2D(image, uv + vec2(px.x, 0.0));
  sum += texture2D(image, uv + vec2(-px.x, px.y));
  sum += texture2D(image, uv + vec2(0.0, px.y));
  sum += texture2D(image, uv + vec2(px.x, px.y));
  vec4 glow = max(sum / 9.0 - vec4(0.4), vec4(0.0));
  gl_FragColor = c + glow * (1.0 + iParam.x / 128.0);
}
