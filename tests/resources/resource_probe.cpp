// A program that does nothing but carry the resources every program carries,
// so that the tests can read them from an executable other than their own.
int main() {
    return 0;
}
