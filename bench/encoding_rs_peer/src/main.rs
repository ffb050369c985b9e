// encoding_rs_peer INPUT OUTPUT: decodes Shift_JIS (CP932) to UTF-8 in
// 128 KiB blocks, as a streaming converter would.
use std::fs::File;
use std::io::{Read, Write};

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 3 {
        eprintln!("usage: encoding_rs_peer INPUT OUTPUT");
        std::process::exit(1);
    }
    let mut input = File::open(&args[1]).expect("input");
    let mut output = File::create(&args[2]).expect("output");
    let mut decoder = encoding_rs::SHIFT_JIS.new_decoder_without_bom_handling();
    let mut inbuf = vec![0u8; 1 << 17];
    let mut outbuf = vec![0u8; 3 * (1 << 17) + 16];
    loop {
        let got = input.read(&mut inbuf).expect("read");
        let last = got == 0;
        let mut start = 0;
        loop {
            let (result, read, written, _) =
                decoder.decode_to_utf8(&inbuf[start..got], &mut outbuf, last);
            output.write_all(&outbuf[..written]).expect("write");
            start += read;
            if let encoding_rs::CoderResult::InputEmpty = result {
                break;
            }
        }
        if last {
            break;
        }
    }
}
