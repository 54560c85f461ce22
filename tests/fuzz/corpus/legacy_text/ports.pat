#N vpatcher 10 10 300 300;
#N comlet left operand;
#P inlet 20 20 15;
#P outlet 60 20 15;
#P window setfont Arial 1e9;
#P window linecount 2;
#P hidden newex 5 5 50 196617 int 3;
#P pop 1;
