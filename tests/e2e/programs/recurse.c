/* A recursion to run under the debugger: fib calls itself twice on every level above 1, so the
   instruction behind each of its calls is reached by many activations. main returns fib(7) = 13. */

int result;

int fib(int n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}

int main(void)
{
    result = fib(7);
    return result;
}
