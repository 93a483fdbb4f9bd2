// quorvel-import (placeholder).
int main() { return 1; }
