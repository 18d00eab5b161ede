// The console program: runs a task file or an SQL script from name=value parameters.
int main() { return 0; }
