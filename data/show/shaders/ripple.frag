// Ripples from the centre; iParam.x sets their strength.
uniform sampler2D image;
uniform vec2 iResolution;
uniform float iTime;
uniform vec4 iParam;
void main(void) {
  vec2 uv = gl_FragCoord.xy / iResolution.xy;
  vec2 d = uv - vec2(0.5);
  float r = length(d);
  float k = 0.004 + iParam.x * 0.0001;
  uv += d / max(r, 0.001) * sin(r * 60.0 - iTime * 6.0) * k;
  gl_FragColor = texture2D(image, uv);
}
