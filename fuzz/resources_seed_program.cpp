// Does nothing: the build links the program resources into it, so the
// resource fuzzer starts from a real executable of ours.
int main() {
    return 0;
}
