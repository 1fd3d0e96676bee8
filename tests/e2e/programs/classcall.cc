// Overloaded functions and methods, operator functions, a pointer to a member function, a virtual method and a
// virtual base, for the calls of the HLL engine on the simulator. The polymorphic objects live in
// main's frame, where their constructors set their table pointers (no static constructors run).
struct Vec {
    int x;
    int y;
    int f(int v) { return v + 1; }
    int f(char c) { return c + 100; }
    int g(int a, char b) { return a * 10 + b; }
    int g(int a, int b) { return a * 100 + b; }
    int operator+(const Vec& o) const { return x * o.x + y * o.y; }
    int operator-(int k) const { return x - k; }
    int operator-() const { return -x - y; }
    int operator==(int k) const { return x + y == k; }
};
int h(int v)
{
    return v * 3;
}
int h(char c)
{
    return c + 1;
}
struct Shape {
    virtual int area() { return w; }
    int w;
};
struct Square : Shape {
    int area() { return s * s; }
    int s;
};
struct Root {
    int r;
};
struct Mid : virtual Root {
    int m;
};
struct Leaf : Mid {
    int l;
};

Vec va;
Vec vb;
int (Vec::*pf)(int) = &Vec::f;
Shape* shape;
Mid* mid;
Leaf* leaf;
// The program's own results of the texts the test evaluates, in its order.
int results[15];

extern "C" void done(void)
{
}

int main(void)
{
    Square square;
    Leaf node;
    square.w = 4;
    square.s = 6;
    node.r = 11;
    node.m = 12;
    node.l = 13;
    shape = &square;
    mid = &node;
    leaf = &node;
    va.x = 2;
    va.y = 3;
    vb.x = 5;
    vb.y = 7;
    results[0] = va.f(1);
    results[1] = va.f('a');
    results[2] = va.g(1, 'b');
    results[3] = va.g(1, 2);
    results[4] = va + vb;
    results[5] = va - 1;
    results[6] = -va;
    results[7] = va == 5;
    results[8] = (va.*pf)(3);
    results[9] = ((&va)->*pf)(4);
    results[10] = mid->r;
    results[11] = leaf->r;
    results[12] = h(2);
    results[13] = h('a');
    results[14] = shape->area();
    done();
    return 0;
}
