/* A library without the model entry. */
int SIMUL_Other(void) { return 1; }
