// Defines one global integer with external linkage that starts at zero.
int vudarCorePlaceholder = 0;
