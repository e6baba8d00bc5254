// Keeps the support library non-empty before any helper exists.
namespace quillon_test_support {
int anchor = 0;
}
