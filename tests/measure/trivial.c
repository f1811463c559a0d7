/* The target every launch is measured with: it does nothing, so what is measured is the start. */
int main(void) {
    return 0;
}
