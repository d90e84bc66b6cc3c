// Program module of Swivlet: the entry alone.

#include "Swivlet1.h"

int main() {
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();
}
