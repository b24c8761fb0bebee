// The program's own files: only a regular file of the user's own is written,
// always at its end; what stands at a path is told without following links.
#include "platform/own_file.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace platform {
namespace {

using testsupport::ReadWhole;
using testsupport::TempFolder;

OwnFile::Options creating(bool truncate = false) { return OwnFile::Options{true, truncate, false}; }

TEST(OwnFile, AppendsToARegularFileOfTheUser) {
  TempFolder folder;
  const std::string path = folder.file("trace.txt");
  std::string why;
  EXPECT_EQ(OwnFile::open(path, OwnFile::Options{}, &why), nullptr);  // missing and not to be made
  EXPECT_EQ(why, "");

  auto first = OwnFile::open(path, creating(), &why);
  ASSERT_NE(first, nullptr) << why;
  auto second = OwnFile::open(path, creating(), &why);
  ASSERT_NE(second, nullptr) << why;
  // Two writers at once: each line lands at the end, none overwrites another.
  EXPECT_TRUE(first->append("one\r\n", 5));
  EXPECT_TRUE(second->append("two\r\n", 5));
  EXPECT_TRUE(first->append("three\r\n", 7));
  EXPECT_EQ(ReadWhole(path), "one\r\ntwo\r\nthree\r\n");

  // Emptied when asked, and appending from then on.
  auto emptied = OwnFile::open(path, creating(true), &why);
  ASSERT_NE(emptied, nullptr) << why;
  EXPECT_EQ(ReadWhole(path), "");
  EXPECT_TRUE(second->append("four\r\n", 6));
  EXPECT_TRUE(emptied->append("five\r\n", 6));
  EXPECT_EQ(ReadWhole(path), "four\r\nfive\r\n");
}

TEST(OwnFile, AsAStreamItWritesBytesAsTheyAreAtTheEnd) {
  TempFolder folder;
  const std::string path = folder.file("log.txt");
  ASSERT_TRUE(testsupport::WriteWhole(path, "kept\n"));
  std::string why;
  std::FILE* stream = OwnFile::intoStream(OwnFile::open(path, creating(), &why));
  ASSERT_NE(stream, nullptr) << why;
  std::fputs("line\n", stream);  // no CR added: the texts carry their own line ends
  std::fclose(stream);
  EXPECT_EQ(ReadWhole(path), "kept\nline\n");
  EXPECT_EQ(OwnFile::intoStream(nullptr), nullptr);
}

TEST(OwnFile, AFolderIsNoFileToWrite) {
  TempFolder folder;
  const std::string inside = folder.file("a-folder");
  ASSERT_TRUE(::CreateDirectoryW(Wide(inside).c_str(), nullptr));
  std::string why;
  EXPECT_EQ(OwnFile::open(inside, creating(), &why), nullptr);
  EXPECT_EQ(why, "is not a regular file");
  EXPECT_EQ(OwnFile::open("\\\\.\\NUL", creating(), &why), nullptr);  // a device
  EXPECT_EQ(why, "is not a regular file");
}

// Wine 8 makes no reparse points: CreateSymbolicLinkW reports success and
// makes nothing, and a Linux link seen through Wine is followed as if it were
// the file. Where a link cannot be made the test has nothing to show.
TEST(OwnFile, ASymbolicLinkIsNeverFollowed) {
  TempFolder folder;
  const std::string target = folder.file("target.txt");
  const std::string link = folder.file("link.txt");
  ASSERT_TRUE(testsupport::WriteWhole(target, "target\n"));
  ::CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (KindOfPath(link) == PathKind::kMissing) GTEST_SKIP() << "this system made no symbolic link";
  EXPECT_EQ(KindOfPath(link), PathKind::kLink);
  std::string why;
  EXPECT_EQ(OwnFile::open(link, creating(), &why), nullptr);
  EXPECT_EQ(why, "is a symbolic link");
  EXPECT_EQ(ReadWhole(target), "target\n");
}

TEST(KindOfPath, WhatStandsThere) {
  TempFolder folder;
  const std::string file = folder.file("file.txt");
  ASSERT_TRUE(testsupport::WriteWhole(file, "x"));
  EXPECT_EQ(KindOfPath(file), PathKind::kRegular);
  EXPECT_EQ(KindOfPath(folder.path()), PathKind::kFolder);
  EXPECT_EQ(KindOfPath(folder.file("missing.txt")), PathKind::kMissing);
  EXPECT_EQ(KindOfPath(folder.file("missing\\deeper.txt")), PathKind::kMissing);
  EXPECT_EQ(KindOfPath("\\\\.\\NUL"), PathKind::kOther);
}

// A folder whose access list lets only its owner (and the system) in, and
// the same folder with a right for everybody to add files.
TEST(FolderOthersMayWrite, FromTheFoldersAccessList) {
  TempFolder folder;
  const std::string path = folder.file("private");
  ASSERT_TRUE(::CreateDirectoryW(Wide(path).c_str(), nullptr));
  const auto setAccess = [&](const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
      return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL list = nullptr;
    ::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted);
    const DWORD result = ::SetNamedSecurityInfoW(Wide(path).data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, list, nullptr);
    ::LocalFree(descriptor);
    return result == ERROR_SUCCESS;
  };
  ASSERT_TRUE(setAccess(L"D:P(A;;FA;;;OW)(A;;FA;;;SY)(A;;FA;;;BA)"));
  EXPECT_FALSE(FolderOthersMayWrite(path));
  ASSERT_TRUE(setAccess(L"D:P(A;;FA;;;OW)(A;;0x100002;;;WD)"));  // Everyone: add a file
  EXPECT_TRUE(FolderOthersMayWrite(path));
  ASSERT_TRUE(setAccess(L"D:P(A;;FA;;;OW)(A;OICIIO;FA;;;WD)"));  // only handed down to what it holds
  EXPECT_FALSE(FolderOthersMayWrite(path));
  EXPECT_TRUE(FolderOthersMayWrite(folder.file("missing")));
}

}  // namespace
}  // namespace platform
