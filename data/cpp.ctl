#TITLE=C and C++
#INFO
Statements and declarations for C and C++.
#SORT=y

#T=for loop
for (int i = 0; i < ^!; ++i) {
}
#T=if else
if (^!) {
} else {
}
#T=switch
switch (^!) {
  case 0:
    break;
  default:
    break;
}
#T=main
int main(int argc, char** argv) {
  ^!
  return 0;
}
#T=class
class ^! {
 public:

 private:
};
#T=namespace
namespace ^! {

}  // namespace
#T=block comment
/* ^! */
#