// A method of a derived class, for this and for a call of the method on the simulator.
struct Base {
    int b;
    int m;
};
struct Derived : Base {
    int d;
    int m;
    int twice(int x);
};

int Derived::twice(int x)
{
    return x + x + d + Base::m;
}

Derived obj;
volatile int sink;

extern "C" void done(void)
{
    sink = 1;
}

int main(void)
{
    obj.b = 1;
    obj.Base::m = 2;
    obj.d = 3;
    obj.m = 4;
    sink = obj.twice(5);
    done();
    return 0;
}
