/* A library without the CreatePlugin entry. Loading it appends a line to
 * the file named by QV_PLUGIN_LOADED_MARK (when set): what the tests see of
 * a library that was loaded, whatever happens after. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkLoaded(void) {
    const char* mark = getenv("QV_PLUGIN_LOADED_MARK");
    if (!mark) return;
    FILE* file = fopen(mark, "a");
    if (!file) return;
    fputs("loaded\n", file);
    fclose(file);
}

int SampleNotAPlugin(void) { return 1; }
