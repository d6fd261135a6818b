#!/usr/bin/env python3
# Writes the browser target's seed corpus (corpus/) and dictionary
# (browser.dict): each seed is a screen-size byte and then keys, one byte a
# key as browser_fuzz.cpp reads it (codes 1 to 127 as themselves, the
# extended keys below from 128 on, in this order). Run it from anywhere
# after changing the key table there or the seeds here.
import os
os.chdir(os.path.dirname(os.path.abspath(__file__)))
ext = [0x4800,0x5000,0x4B00,0x4D00,0x4700,0x4F00,0x4900,0x5100,0x5200,0x5300,
 0x3B00,0x3C00,0x3D00,0x3E00,0x3F00,0x4000,0x4100,0x4200,0x4300,0x4400,0x8500,0x8600,
 0x7300,0x7400,0x7500,0x7600,0x7700,0x8400,
 0x1000,0x1100,0x1200,0x1300,0x1400,0x1500,0x1700,0x1800,0x1900,
 0x1E00,0x1F00,0x2000,0x2100,0x2200,0x2300,0x2400,0x2500,0x2600,
 0x2C00,0x2D00,0x2E00,0x2F00,0x3000,0x3100,0x3200,
 0x5400,0x5500,0x5600,0x5700,0x5800,0x5900,0x5A00,0x5B00,0x5C00,0x5D00,
 0x8700,0x8800,0x6800,0x6900,0x6A00,0x6B00,
 0x7800,0x7900,0x7A00,0x7B00,0x7C00,0x7D00,0x7E00,0x7F00,0x8000,0x8100]
assert len(ext) <= 128
names = {'up':0x4800,'down':0x5000,'left':0x4B00,'right':0x4D00,'home':0x4700,'end':0x4F00,
 'pgup':0x4900,'pgdn':0x5100,'ins':0x5200,'del':0x5300,'f1':0x3B00,'f2':0x3C00,'f3':0x3D00,'f4':0x3E00,
 'f9':0x4300,'f10':0x4400,'cleft':0x7300,'cright':0x7400,'cend':0x7500,'cpgdn':0x7600,'chome':0x7700,'cpgup':0x8400}
for i,c in enumerate('qwertyuiop'): names['alt'+c] = [0x1000,0x1100,0x1200,0x1300,0x1400,0x1500,0x1600,0x1700,0x1800,0x1900][i]
for i,c in enumerate('asdfghjkl'): names['alt'+c] = 0x1E00 + 0x100*i
for i,c in enumerate('zxcvbnm'): names['alt'+c] = 0x2C00 + 0x100*i
for i in range(10): names['sf%d'%(i+1)] = 0x5400 + 0x100*i
names['sf11']=0x8700; names['sf12']=0x8800
for i in range(4): names['altf%d'%(i+1)] = 0x6800+0x100*i
for i in range(1,10): names['alt%d'%i] = 0x7800 + 0x100*(i-1)
names['alt0'] = 0x8100
def byte(k):
    if isinstance(k,str) and k in names: k = names[k]
    if isinstance(k,str): raise KeyError(k)
    if k < 128: return bytes([k])
    return bytes([128 + ext.index(k)])
def seq(size, *parts):
    out = bytes([size])
    for p in parts:
        if isinstance(p, bytes): out += p
        elif isinstance(p, str) and len(p) > 2 and p.startswith('<') and p.endswith('>'): out += byte(p[1:-1])
        elif isinstance(p, int): out += byte(p)
        else: out += p.encode()
    return out
E='\r'; X='\x1b'
seeds = {
 'navigate': seq(0,'<down>','<down>','<pgdn>','<end>','<home>','<up>','<cend>','<chome>',E,'<down>',E,X,'<altz>','<cpgdn>','<cpgup>'),
 'field_forms': seq(0,'<down>','<down>','a','e','b','o','d','h','k','y','m','s','u','g','l','z','+','+','-','v','V','<alts>','<altn>'),
 'write_field': seq(0,'<down>','<down>','<down>','<down>','w','1234',E,'<down>','w','0x',E,'<altw>',E),
 'tags': seq(0,'t','<down>','t','T','U','<down>','<down>','<down>','<down>','t','<cend>','<chome>'),
 'find': seq(0,'f','node',E,'n','N','/','ready',E,'\\','<cend>','<chome>','f','[a-z]+',E),
 'filters': seq(0,'i','o',E,'x','s',E,'S',E,'<down>','S','e',E,X),
 'data_steps': seq(0,',','8',E,'.','[',']','{','}','(',')','<','>','$','?','1+2',E,E),
 'def_at_address': seq(0,'@','0x1100',E,'node',E,'<down>',E,X,'C','0x1000',E,X,'@','0xFFFFFFF0',E,'main',E),
 'settings': seq(0,'#','.*2',E,'%','3',E,'^','300',E,'&','A','O','L','I','Y','|','<alta>','<alte>','<altb>','<alto>','<altd>','<alth>','<alty>','<altj>','<altf2>','<altf4>'),
 'list_panels': seq(0,'<altf>',E,'<down>',E,'o',E,X,'<altk>','<down>','<altm>','<down>',E,'x',E,X,'<altz>'),
 'sessions': seq(0,'<alt3>','<down>',E,'<alt1>','<altc>','<alt4>','<alt4>','<altc>','<alt9>','<alt0>','<altk>','<end>'),
 'files': seq(0,'<altv>','zj.ini',E,'<end>','<f1>','<f2>','<altp>','out.txt',E,E,'p','<altv>','out.txt',E),
 'slide_matchers': seq(0,'<sf1>','node',E,'<sf12>',E,'<altm>','<down>','<alt2>','<',E,'>','0x1200',E),
 'repeat': seq(0,'\x12','3',E,'d','\x12','0',E,'+','\x07','2',E),
 'list_session': seq(0,'<alt2>','<down>','<down>','<down>',E,'<down>',E,X,X,'p','f','looped',E),
 'array_session': seq(0,'<alt3>','+','+',E,'<down>',E,'w','9',E,'<altw>',E),
 'small_screen': seq(1,'<down>'*1,'<down>','<down>','<down>','<down>','<down>','f','raw',E,'?','12345678901234567890',E,E,'<altk>','<pgdn>'),
 'wide_screen': seq(2,'<alt7>',E,'<alt5>','<alt6>',E,'<down>',E,'<alt4>','<down>','<down>',E,'L','O','A'),
 'exit_unsaved': seq(3,'<down>','<down>','<down>','<down>','w','5',E,'q',E,'n','<right>',E),
 'find_forwards': seq(0,'f','node',E,E,'n','\\','n','T','0x',E,'<cend>','<chome>','U','0x',E,'<altl>','f','zz',E,'<right>',E),
 'sort': seq(0,'<alt3>','S','0x',E,E,E,'S',':',E,'<right>',E,'<down>',E,'N','<alti>','S','a',E,E,'<down>','<down>',E),
 'slide': seq(0,'<sf1>','ready',E,'>',E,E,'0x1200',E,']','}','<',E,E,'0x1000',E,'[','{'),
 'def_at': seq(0,'@','node 3',E,'0x1100',E,'<down>',E,'<alt5>','@','main',E,'0xFFFFFFF0',E,'<altz>','<down>','<down>','<down>','*','pair 2',E),
 'pointer_edit': seq(0,'<down>','<down>','<down>','P','main',E,E,'P',E,'V','value > 5',E,'v','v','V',E),
 'map_panel': seq(0,'<down>','<down>','M','<down>','0','1',E,X,'<alt2>',E,'<down>','<down>','M','1'),
 'copy_paste': seq(0,'<del>',E,'<down>','<ins>',E,'<del>','saved.bin',E,'<ins>','saved.bin',E,'Z','<altw>',E),
 'values': seq(0,'<alt5>','<down>','<down>','<down>','<down>','=','1234',E,'w','20',E,'<up>','<up>','<up>','<up>','=','41 42',E),
 'long_list': seq(0,'<altl>','<end>',E,'<down>',E,'t','<pgdn>','<altv>','zj.hlp',E,'<f1>','<right>','<right>'),
 'code': seq(0,'C','0x1000',E,'<down>','<down>',E,'<down>','c','d','r',X,'<alt3>'),
 'code_field': seq(0,'<alt5>',*(['<down>']*10),'c','<down>',E,'<end>','D','upper',E,'D','x',E,'Y','<pgdn>'),
 'huge_arrays': seq(0,'@','vast 0xFFFFFFFFFFFFFFFF',E,'0xFFFFFFFFFFFFFFF0',E,'<end>',E,'<down>',E,'<end>','t'),
 'long_panel_sorted': seq(0,'^','65536',E,'<alt9>','<end>','S','',E,E,E,'<end>',E),
 'deep_detail': seq(0,'%','64',E,'<down>','<down>','<down>',*(['+']*70)),
 'top_of_memory': seq(0,'<alt8>','>','<','(',')',*(['<down>']*9),E,'=','0xFFFF',E,'<del>',E,'<ins>',E,'Z'),
 'repeat_unlimited': seq(2,'<alt9>','\x0c','0',E,'t'),
 'prompts_edit': seq(0,'?','abcdef','\x08','\x08','<right>','<left>','<right>','\x7f','<del>',E,X,'%',X,'^','99999999',E),
}
for name, data in seeds.items():
    open('corpus/'+name,'wb').write(data)
# dictionary: the keys the browser takes, then words its prompts understand
d = []
for n in sorted(names):
    if names[n] == 0x1600: continue
    d.append((n, byte(n)))
for w in ['main','node','fixed','pair','next','value','flags','nodes','first','0x1000','0x1100','0x2000','0xFFFFFFF0',
          '.+4','.*2','[[ . ]]','[first]','start','sizeof main','offsetof main.count','valof','\\1','(.)\\1','[a-z]*','ready','looped']:
    d.append(('w_'+''.join(c if c.isalnum() else '_' for c in w), w.encode()))
with open('browser.dict','w') as f:
    f.write('# One key each: the byte the browser target reads as that key.\n')
    for n, b in d:
        f.write('%s="%s"\n' % (n, ''.join('\\x%02x' % c if c < 32 or c > 126 or c in (34,92) else chr(c) for c in b)))
    f.write('enter="\\x0d"\nesc="\\x1b"\nbackspace="\\x08"\ntab="\\x09"\n')
