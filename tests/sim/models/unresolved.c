/* A library that cannot be loaded: it needs a symbol no library defines. */
extern int zq7_no_such_symbol(void);
int SIMUL_Interface(void) { return zq7_no_such_symbol(); }
