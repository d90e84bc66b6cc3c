// Program module of Capsotta: the entry alone.

#include "Capsotta1.h"

int main() {
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();
}
