/* Built with -O1: done's parameter lives in a register (R0), the running sums in it; pair's
   parameters in registers 0 and 1. */
volatile int sink;
int data[4] = {5, 6, 7, 8};

void done(int v)
{
    sink = v;
}

int pair(int a, int b)
{
    sink = a;
    return a - b;
}

int main(void)
{
    int i, s = 0;
    for (i = 0; i < 4; i++) {
        s += data[i];
        done(s);
    }
    return pair(s, 3);
}
