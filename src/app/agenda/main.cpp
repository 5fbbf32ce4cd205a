#include <cstdio>

int main()
{
    std::fputs("usage: tickwell-agenda [--db FILE] FROM TO\n", stderr);
    return 2;
}
