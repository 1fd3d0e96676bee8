/* A loop whose recorded run is many times longer than the window the trace context processes
   first: on every pass the running total and the pass number are written, so that any record's
   state can be checked against what the program computes, total = 0 + 1 + ... */

long total;
long pass;

long add(long a, long b)
{
    return a + b;
}

int main(void)
{
    for (pass = 0; pass < 3000; pass++)
        total = add(total, pass);
    return 0;
}
