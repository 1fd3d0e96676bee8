// The C++ half of the mixed-language program.
extern "C" int c_twice(int x);

struct Counter {
    int value;
    int Next() { return ++value; }
};

Counter counter;

extern "C" void _start() {
    for (;;) counter.value = c_twice(counter.Next());
}
