/* The graph window's test program: it fills a triangle wave of signed words and a ramp of bytes,
   the tables the tests draw, and returns. No multiplication: the H8/300 build has no libgcc. */
short wave[128];
unsigned char ramp[256];

int main(void)
{
    int i;
    for (i = 0; i < 128; i++)
        wave[i] = (short)((i < 64 ? i << 6 : (127 - i) << 6) - 2048);
    for (i = 0; i < 256; i++)
        ramp[i] = (unsigned char)i;
    return 0;
}
