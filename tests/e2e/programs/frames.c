/* A call chain to look at from its innermost frame: main calls outer, outer calls inner, and a
   breakpoint on done stops inside inner with every caller's arguments still on the stack. */

int result;

void done(void) {}

int inner(int x, int y)
{
    int sum = x + y;
    done();
    return sum;
}

int outer(int a)
{
    int twice = a * 2;
    return inner(twice, 5) + 1;
}

int main(void)
{
    result = outer(7);
    return result;
}
