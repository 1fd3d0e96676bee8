// C++ objects for the HLL engine, initialised at compile time so that the loaded image holds them:
// a derived class with a public and a private base, a member that shadows its base's, a static
// member, and a base of the private base.
struct Inner {
    int deep;
};
struct Base {
    int b;
    int m;
};
struct Other : Inner {
    int o;
};
struct Derived : Base, private Other {
    constexpr Derived() : Base{1, 2}, Other{{8}, 9}, d(3), m(4) {}
    int d;
    int m;
    static int count;
};
int Derived::count = 7;
Derived obj;
Derived *pobj = &obj;
int Derived::*pm = &Derived::d;

// Polymorphic classes: a pointer of the second base's type to the derived object, which starts
// before it.
struct Shape {
    constexpr Shape(int w) : width(w) {}
    virtual int area() const { return width; }
    int width;
};
struct Tag {
    constexpr Tag() : tag(5) {}
    virtual int id() const { return tag; }
    int tag;
};
struct Square : Tag, Shape {
    constexpr Square() : Shape(6), side(7) {}
    int area() const override { return side * side; }
    int side;
};
Square square;
Shape *shape = &square;
// A class derived from one with bases, through a pointer of its base's type.
struct Cube : Square {
    constexpr Cube() : depth(8) {}
    int depth;
};
Cube cube;
Square *sq = &cube;

// A virtual base, found through the object's table (the test gives leaf its table pointer: no
// constructor runs).
struct Root {
    int r;
};
struct Mid : virtual Root {
    int m;
};
struct Leaf : Mid {
    int l;
};
Leaf leaf;
Mid *mid = &leaf;

// A class in a namespace: DWARF 2 has no entry for a namespace, so the compiler declares the
// class at the top and defines it apart, in an entry that refers to that declaration.
namespace geo {
struct Rect : Inner {
    constexpr Rect() : Inner{2}, w(3), h(4) {}
    virtual int area() const { return w * h; }
    int w, h;
};
}  // namespace geo
geo::Rect rect;

extern "C" void _start()
{
    for (;;) {
    }
}
