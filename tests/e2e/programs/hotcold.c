/* A program for the performance analysis: main calls hot() seven times and cold() three times per
   pass, forever; both run the same loop, so hot() takes 70 % of the executed instructions. */

volatile int sink;

void hot(void)
{
    int i;
    for (i = 0; i < 50; i++)
        sink += i;
}

void cold(void)
{
    int i;
    for (i = 0; i < 50; i++)
        sink += i;
}

int main(void)
{
    int n;
    for (;;) {
        for (n = 0; n < 7; n++)
            hot();
        for (n = 0; n < 3; n++)
            cold();
    }
    return 0;
}
