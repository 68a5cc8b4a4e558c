#version 120
// Shared vertex stage: the fixed transform, the normal and colour passed on.
uniform float ttime;
uniform float PosY;
varying vec3 normal;
varying vec4 colour;
void main() {
  normal = normalize(gl_NormalMatrix * gl_Normal);
  colour = gl_Color;
  gl_Position = ftransform() + vec4(0.0, 0.0, 0.0, 0.0 * (ttime + PosY));
}
