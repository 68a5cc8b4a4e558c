// A soft glow: the bright parts spread over their neighbours.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 px = 3.0 / iResolution.xy;
  vec4 c = texture2D(image, uv);
  vec4 sum = vec4(0.0);
  for (int y = -2; y <= 2; y++)
    for (int x = -2; x <= 2; x++) sum += texture2D(image, uv + vec2(float(x), float(y)) * px);
  vec4 glow = max(sum / 25.0 - vec4(0.4), vec4(0.0));
  gl_FragColor = c + glow * (1.0 + iParam.x / 128.0);
}
