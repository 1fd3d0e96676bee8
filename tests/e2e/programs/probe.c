/* A program for the logic probe: sends "hello" through the UART at 0x400100, whose transmit pin
   is port bit 8, then waits 3 ms on the timer at 0x400000 (100 us a count) before it ends, so that
   a recording triggered by the first start bit runs out its delay while the program runs. */

#define TIMER_COUNT (*(volatile unsigned long *)0x400000)
#define TIMER_CONTROL (*(volatile unsigned long *)0x400004)
#define TX_DATA (*(volatile unsigned char *)0x400100)
#define TX_STATUS (*(volatile unsigned char *)0x400101)
#define TXBUSY 2

int main(void)
{
    static const char text[] = "hello";
    int i;
    for (i = 0; text[i]; i++) {
        while (TX_STATUS & TXBUSY)
            ;
        TX_DATA = text[i];
    }
    while (TX_STATUS & TXBUSY)
        ;
    TIMER_CONTROL = 1;
    while (TIMER_COUNT < 30)
        ;
    return 0;
}
