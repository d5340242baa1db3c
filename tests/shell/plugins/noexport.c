/* A library without the CreatePlugin entry. */
int SampleNotAPlugin(void) { return 1; }
