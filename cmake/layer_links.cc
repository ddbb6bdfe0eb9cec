// The program of a layer's link check: the layer's every object is linked
// in, against the layers below it alone. It is never run.
int main() { return 0; }
