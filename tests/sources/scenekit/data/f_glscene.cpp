#version 120
// Slots 1-9: a lit colour, opaque; attachment 1 holds the depth.
uniform float ttime;
uniform float Slider0;
uniform float beat2;
uniform float fog;
varying vec3 normal;
varying vec4 colour;
void main() {
  float lit = 0.4 + 0.6 * abs(normal.z);
  vec3 c = vec3(0.6, 0.5 + 0.4 * sin(ttime + beat2), 0.3 + 0.5 * Slider0) * lit;
  gl_FragData[0] = vec4(mix(c, vec3(0.2), clamp(fog, 0.0, 0.5)), 1.0);
  gl_FragData[1] = vec4(gl_FragCoord.zzz, 1.0);
}
