/* The C half of a program whose other unit is C++: the debugger picks C++ for its expressions. */
int c_counter;

int c_twice(int x) { return 2 * x; }
