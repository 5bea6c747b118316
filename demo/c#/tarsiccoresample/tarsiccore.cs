// The C# binding of libtarsiccore.so. `tarsic -export SOURCE_FOLDER` fills in one entry per
// wide-text export at the marker below; the entries above it are written by hand.
//
// Requests are UTF-8 JSON bytes with a closing zero (tarsiccore.Request("{...}")). The wide
// callbacks (exportTarsicCallback) hand the platform's wchar_t text: UTF-32 on Linux, UTF-16 on
// Windows; tarsiccore.Text reads either. The functions declared with a narrow callback
// (exportNarrowCallback: zlPing and the two W-named log downloads) hand UTF-8 text;
// tarsiccore.Utf8Text reads it. Keep each callback delegate reachable for as long as the SDK
// may call it. On Linux, give mono a dllmap of "tarsiccore.dll" to "libtarsiccore.so.1" in the
// program's .exe.config and put the library on LD_LIBRARY_PATH.
//
// Ending a host: return from Main or call Environment.Exit, as usual. Under mono the binding then
// ends the process itself, with the exit code, when the process-exit handlers run: mono waits at
// its end until every thread that has ever called into managed code stops for it, and a thread
// of the SDK that has called a callback waits inside the SDK for its next work, where it never
// stops for mono, so mono would wait for ever. The binding ends it through the C library's exit,
// whose handlers let the SDK write out the log records still waiting in its buffers (the log file
// and the copy on standard output). Process-exit handlers that the host registers before its
// first use of tarsiccore run first; later ones and finalizers do not run.
// tarsiccore.EndProcess(code) ends the process the same way at any moment, inside an answer too.

using System;
using System.Runtime.InteropServices;
using System.Text;

namespace tarsiccoresample
{
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void exportTarsicCallback(ushort code, IntPtr data);

    public static class tarsiccore
    {
        static tarsiccore()
        {
            if (Environment.OSVersion.Platform == PlatformID.Unix)
                AppDomain.CurrentDomain.ProcessExit += (sender, e) => EndProcess(Environment.ExitCode);
        }

        // Not _exit: the C library's exit handlers write out what the SDK's log still holds.
        [DllImport("libc", EntryPoint = "exit")]
        static extern void LibcExit(int status);

        // Ends the process at once with the given exit code, after the console's buffered text
        // and the SDK's log records; on Linux only (elsewhere Environment.Exit).
        public static void EndProcess(int code)
        {
            Console.Out.Flush();
            Console.Error.Flush();
            if (Environment.OSVersion.Platform == PlatformID.Unix)
                LibcExit(code);
            Environment.Exit(code);
        }

        public static byte[] Request(string json)
        {
            return Encoding.UTF8.GetBytes(json + "\0");
        }

        public static string Text(IntPtr data)
        {
            if (data == IntPtr.Zero)
                return "";
            if (Environment.OSVersion.Platform != PlatformID.Unix)
                return Marshal.PtrToStringUni(data);
            int length = 0;
            while (Marshal.ReadInt32(data, length * 4) != 0)
                ++length;
            byte[] bytes = new byte[length * 4];
            Marshal.Copy(data, bytes, 0, bytes.Length);
            return Encoding.UTF32.GetString(bytes);
        }

        public static string Utf8Text(IntPtr data)
        {
            if (data == IntPtr.Zero)
                return "";
            int length = 0;
            while (Marshal.ReadByte(data, length) != 0)
                ++length;
            byte[] bytes = new byte[length];
            Marshal.Copy(data, bytes, 0, length);
            return Encoding.UTF8.GetString(bytes);
        }

        [DllImport("tarsiccore.dll", EntryPoint = "zlInitW", CallingConvention = CallingConvention.Cdecl)]
        public static extern int ZlInitW(byte[] rootDir, byte[] credentials);

        [DllImport("tarsiccore.dll", EntryPoint = "zlPing", CallingConvention = CallingConvention.Cdecl)]
        public static extern void ZlPing(exportNarrowCallback resultCallback);

        [DllImport("tarsiccore.dll", EntryPoint = "zlSetPlatformW", CallingConvention = CallingConvention.Cdecl)]
        public static extern void ZlSetPlatformW(byte[] platform);

        [DllImport("tarsiccore.dll", EntryPoint = "zlSearchTerminalAsyncW", CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern void ZlSearchTerminalAsyncW(exportTarsicCallback resultCallback);

        //insert here
    }

    // The callback of the functions that hand UTF-8 text (zlPing, which has no wide twin, and
    // the W-named log downloads).
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void exportNarrowCallback(ushort code, IntPtr data);
}
