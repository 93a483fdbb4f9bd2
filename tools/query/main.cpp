// quorvel-query (placeholder).
int main() { return 1; }
