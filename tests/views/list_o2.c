/* The list tests' optimised program: its code runs through
   some of its lines out of their source order. */
volatile unsigned short sink;
unsigned short table[8];

unsigned short mix(unsigned short a, unsigned short b)
{
    unsigned short x = a * 3;
    unsigned short y = b + 7;
    table[a & 7] = y;
    if (a > b)
        sink = x;
    else
        sink = y;
    return x ^ y;
}

void run(void)
{
    for (;;)
        sink = mix(sink, 5);
}
