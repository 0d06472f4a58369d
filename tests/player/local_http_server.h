// A tiny HTTP server on 127.0.0.1 for tests: it answers every GET with one fixed body, on a port
// the system picks, after a delay when asked for one, until it is destroyed. It counts the
// requests it answered, and those whose client had gone (closed its connection) by the time the
// answer was ready.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <thread>

namespace vyn::testing {

class LocalHttpServer {
public:
    explicit LocalHttpServer(std::string body, DWORD delayMs = 0) : body_(std::move(body)), delayMs_(delayMs) {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        if (!started_) return;
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (listener_ == INVALID_SOCKET) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        int length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 8) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            closesocket(listener_);
            listener_ = INVALID_SOCKET;
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        stopping_ = true;
        if (listener_ != INVALID_SOCKET) closesocket(listener_);  // ends the accept
        if (thread_.joinable()) thread_.join();
        if (started_) WSACleanup();
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    int requests() const { return requests_.load(); }
    int abandoned() const { return abandoned_.load(); }
    std::wstring url(const std::wstring& path) const {
        return L"http://127.0.0.1:" + std::to_wstring(port_) + L"/" + path;
    }

private:
    void serve() {
        while (!stopping_) {
            SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, got);
            }
            if (delayMs_) {
                Sleep(delayMs_);
                if (clientGone(client)) {
                    ++abandoned_;
                    closesocket(client);
                    continue;
                }
            }
            const std::string answer =
                "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body_.size()) +
                "\r\nConnection: close\r\n\r\n" + body_;
            send(client, answer.data(), static_cast<int>(answer.size()), 0);
            ++requests_;
            shutdown(client, SD_SEND);
            closesocket(client);
        }
    }

    // A client that closed its end: its socket reads as ended (or failed) without waiting.
    static bool clientGone(SOCKET client) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        timeval now{0, 0};
        if (select(0, &readable, nullptr, nullptr, &now) != 1) return false;
        char c;
        return recv(client, &c, 1, MSG_PEEK) <= 0;
    }

    std::string body_;
    DWORD delayMs_;
    bool started_ = false;
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> abandoned_{0};
    std::thread thread_;
};

}  // namespace vyn::testing
