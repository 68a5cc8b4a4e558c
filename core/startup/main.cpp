// Process entry. The engine start-up replaces this placeholder.
int main() { return 0; }
