// A download client fast enough not to be the limit: one GET on loopback, the reply
// read into a large buffer and thrown away. Prints the body's bytes and MB/s.
// Usage: FastReader PORT PATH
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT PATH\n", argv[0]);
        return 2;
    }
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("connect");
        return 1;
    }
    std::string request = std::string("GET ") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    send(client, request.data(), request.size(), 0);
    std::vector<char> buffer(4 << 20);
    auto started = std::chrono::steady_clock::now();
    unsigned long long total = 0;
    for (;;) {
        ssize_t n = recv(client, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        total += static_cast<unsigned long long>(n);
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%llu %.1f\n", total, total / seconds / 1e6);
    close(client);
    return 0;
}
