// The floor for start-up: a C++ program that loads the C++ runtime as quillstone does and
// prints its argument count with iostream.
#include <iostream>

int main(int argc, char**) {
  std::cout << argc << '\n';
  return 0;
}
