/* A call chain to look at from its innermost frame: main calls outer, outer calls inner, and a
   breakpoint on done stops inside inner with every caller's arguments still on the stack. The
   compiler's COFF symbols keep a function's locals only when its body holds an inner block: inner
   has one, outer's local is not in the file. */

int result;

void done(void) {}

int inner(int x, int y)
{
    int sum = x + y;
    {
        int copy = sum;
        done();
        sum = copy;
    }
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
