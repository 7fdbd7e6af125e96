// A DDE server of another program, for the tests: a peer window that answers initiations for
// its application and topic, and execute, request and poke as it is told to.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/win32/dde.h"

struct TestServer {
  enum class Answer { data, refuse, silent, terminate, wrongFormat };
  std::string application, topic;
  std::map<std::string, std::string> items;  // Windows-1252 values
  Answer answer = Answer::data;
  bool acceptPokes = true, acceptExecutes = true;
  uint16_t dataFlags = 0xA000;               // fAckReq and fRelease
  HWND window = 0;
  HWND client = 0;
  std::vector<std::string> executed;
  std::vector<std::pair<std::string, std::string>> poked;
  std::vector<uint16_t> clientAcks;          // the statuses of the client's acknowledgements
  int terminations = 0, initiations = 0;
  bool ending = false;  // this server ended the conversation and awaits the answer

  TestServer(std::string app, std::string top) : application(std::move(app)), topic(std::move(top)) {
    window = CreatePeerWindow(Proc, 0);
    servers()[window] = this;
  }
  ~TestServer() {
    servers().erase(window);
    DestroyWindow(window);
  }

  static std::map<HWND, TestServer*>& servers() {
    static std::map<HWND, TestServer*> all;
    return all;
  }

  static std::string AtomName(ATOM atom) {
    char name[256] = {};
    GlobalGetAtomNameA(atom, name, sizeof name);
    return name;
  }

  static LRESULT Proc(HWND self, UINT message, WPARAM w, LPARAM l) {
    auto it = servers().find(self);
    return it == servers().end() ? 0 : it->second->Handle(message, HWND(w), l);
  }

  void Ack(uint16_t status, uintptr_t value) {
    PostMessageA(client, WM_DDE_ACK, WPARAM(window), PackDDElParam(WM_DDE_ACK, status, value));
  }

  // Data the client refused is the server's to free again; the tests keep one at a time.
  std::vector<HGLOBAL> sent;
  void FreeRefused() {
    if (!sent.empty()) GlobalFree(sent.back());
    sent.clear();
  }

  // Posts the item's value as WM_DDE_DATA (the atom is handed over with it).
  void SendData(ATOM atom, const std::string& value) {
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, DWORD(value.size() + 5));
    uint8_t* p = static_cast<uint8_t*>(GlobalLock(block));
    p[0] = uint8_t(dataFlags), p[1] = uint8_t(dataFlags >> 8);
    p[2] = uint8_t(answer == Answer::wrongFormat ? 2u : uint32_t(CF_TEXT)), p[3] = 0;
    memcpy(p + 4, value.c_str(), value.size() + 1);
    GlobalUnlock(block);
    sent.assign(1, block);
    PostMessageA(client, WM_DDE_DATA, WPARAM(window), PackDDElParam(WM_DDE_DATA, block, atom));
  }

  LRESULT Handle(UINT message, HWND sender, LPARAM l) {
    uintptr_t low = 0, high = 0;
    switch (message) {
      case WM_DDE_INITIATE: {
        ATOM app = ATOM(uint32_t(l) & 0xFFFF), top = ATOM(uint32_t(l) >> 16);
        if ((app && strcasecmp(AtomName(app).c_str(), application.c_str()) != 0) ||
            (top && strcasecmp(AtomName(top).c_str(), topic.c_str()) != 0))
          return 0;
        ++initiations;
        client = sender;
        SendMessageA(sender, WM_DDE_ACK, WPARAM(window), l);
        return 0;
      }
      case WM_DDE_EXECUTE: {
        const char* text = static_cast<const char*>(GlobalLock(HGLOBAL(l)));
        executed.push_back(text ? text : "");
        GlobalUnlock(HGLOBAL(l));
        Ack(acceptExecutes ? 0x8000 : 0, uintptr_t(l));
        return 0;
      }
      case WM_DDE_REQUEST: {
        UnpackDDElParam(message, l, &low, &high);
        FreeDDElParam(message, l);
        ATOM atom = ATOM(high);
        auto item = items.find(AtomName(atom));
        if (answer == Answer::silent) return 0;
        if (answer == Answer::terminate) {
          ending = true;
          PostMessageA(client, WM_DDE_TERMINATE, WPARAM(window), 0);
          return 0;
        }
        if (answer == Answer::refuse || item == items.end() || low != CF_TEXT) {
          Ack(0, atom);
          return 0;
        }
        SendData(atom, item->second);
        return 0;
      }
      case WM_DDE_POKE: {
        UnpackDDElParam(message, l, &low, &high);
        FreeDDElParam(message, l);
        HGLOBAL block = HGLOBAL(low);
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
        DWORD size = GlobalSize(block);
        EXPECT_EQ(p[0] | p[1] << 8, 0x2000);
        EXPECT_EQ(p[2] | p[3] << 8, int(CF_TEXT));
        std::string value(reinterpret_cast<const char*>(p + 4));
        EXPECT_EQ(size, value.size() + 7);
        GlobalUnlock(block);
        if (acceptPokes) {
          poked.push_back({AtomName(ATOM(high)), value});
          GlobalFree(block);  // fRelease: the server frees what it accepts
        }
        Ack(acceptPokes ? 0x8000 : 0, high);
        return 0;
      }
      case WM_DDE_ACK:
        UnpackDDElParam(message, l, &low, &high);
        FreeDDElParam(message, l);
        clientAcks.push_back(uint16_t(low));
        if (!(low & 0x8000)) FreeRefused();
        if (high) GlobalDeleteAtom(ATOM(high));
        return 0;
      case WM_DDE_TERMINATE:
        ++terminations;
        // The answer to a termination of our own is not answered again.
        if (!ending) PostMessageA(sender, WM_DDE_TERMINATE, WPARAM(window), 0);
        ending = false;
        return 0;
    }
    return 0;
  }
};
