// Linked with every library of the engine whole (see CMakeLists.txt): the
// build is the test.
int main() { return 0; }
